// The process-wide systems and their teardown.
#include "model/generic_system.h"
#include "model/property.h"
#include "model/system.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Id 99 lets GetProperty(99) show whether a system is the one that was marked or a fresh one.
class MarkerProperty : public Property {
public:
    MarkerProperty() : Property("marker", &InfoFieldType::Miscellaneous, 99) {}
    std::string ToString() override { return "marker"; }
    bool IsAvailable() override { return true; }
};

// Hands a property to the system and keeps only a weak reference: it expires with the system.
std::weak_ptr<Property> Mark(System* system) {
    auto marker = std::make_shared<MarkerProperty>();
    system->AddProperty(marker);
    // Only a weak_ptr leaves this function, so the system holds the one strong reference.
    return marker;
}

TEST(SystemInstancesTest, InstancesAreCreatedOnceUntilDestroyed) {
    System* vendor = System::Instance();
    ASSERT_NE(nullptr, vendor);
    EXPECT_EQ(vendor, System::Instance());
    GenericSystem* generic = GenericSystem::Instance();
    ASSERT_NE(nullptr, generic);
    EXPECT_EQ(generic, GenericSystem::Instance());
    // The generic system is a separate object from the vendor system.
    EXPECT_NE(static_cast<System*>(generic), vendor);

    const auto vendorMarker = Mark(vendor);
    const auto genericMarker = Mark(generic);
    DestroySystems();
    // Both markers expiring shows that DestroySystems released both systems and their properties.
    EXPECT_TRUE(vendorMarker.expired());
    EXPECT_TRUE(genericMarker.expired());
    // Instance after DestroySystems builds a new system without the marker. The following
    // DestroySystems removes it so the next test starts from none.
    EXPECT_FALSE(System::Instance()->GetProperty(99)) << "a fresh vendor system";
    DestroySystems();
}

TEST(SystemInstancesTest, DestroyingWithoutAGenericSystemDeletesTheVendorSystem) {
    const auto marker = Mark(System::Instance());
    DestroySystems();
    EXPECT_TRUE(marker.expired());
    DestroySystems();  // nothing left: no effect
}

}  // namespace
