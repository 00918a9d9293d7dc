/*
 * Tests Property through a ValueProperty subclass whose answers are fixed, so only the base's
 * bookkeeping is checked. Validity stays false until SetFlag stores an availability. The id,
 * category and name given to the constructor can be read back through a shared_ptr<Property>.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/property.h"
#include "model/property_ids.h"

namespace {

class FixedTdpProperty : public ValueProperty {
public:
    FixedTdpProperty()
        : ValueProperty(PropertyName::ThermalDesignPower, &InfoFieldType::Miscellaneous,
                        PropertyId::ThermalDesignPower) {}
    std::string ToString() override { return "105 W"; }
    bool IsAvailable() override { return true; }
    int64_t GetValue() override { return 105000; }
};

TEST(PropertyTest, IsNotValidUntilAProbeStoresItsAvailability) {
    FixedTdpProperty tdp;
    EXPECT_TRUE(tdp.IsAvailable());
    // An available property is still not valid: validity is only the flag that SetFlag stored.
    EXPECT_FALSE(tdp.IsValid());
    tdp.SetFlag(tdp.IsAvailable());
    EXPECT_TRUE(tdp.IsValid());
}

TEST(PropertyTest, CarriesItsIdCategoryNameAndValue) {
    std::shared_ptr<Property> property = std::make_shared<FixedTdpProperty>();
    // 7 is the id the constructor took from PropertyId::ThermalDesignPower.
    EXPECT_EQ(7, property->GetId());
    EXPECT_EQ(&InfoFieldType::Miscellaneous, property->GetType());
    EXPECT_EQ("Thermal Design Power", property->GetName());
    EXPECT_EQ("105 W", property->ToString());
    // The value is reached only through a cast down to ValueProperty.
    auto* value = dynamic_cast<ValueProperty*>(property.get());
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(105000, value->GetValue());
}

}  // namespace
