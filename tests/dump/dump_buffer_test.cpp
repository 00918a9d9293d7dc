// The report's one 1000-byte buffer: formatting, appending, writing and cutting.
#include "tests/dump/dump_capture.h"

#include <gtest/gtest.h>

namespace {

// Print and Append only fill the buffer; nothing reaches the file until Write sends its whole
// text.
TEST(DumpBuffer, AppendWritesBehindTheTextAndWriteSendsTheWhole) {
    DumpCapture capture;
    capture.out.Print("Timers:%s", "\n");
    capture.out.Append("CTL %d\n", 1);
    capture.out.Append("PM %d\n", 2);
    EXPECT_EQ(capture.Text(), "");
    capture.out.Write();
    EXPECT_EQ(capture.Text(), "Timers:\nCTL 1\nPM 2\n");
}

// Each PrintAndWrite replaces the buffer before writing it, so the file holds each text once.
TEST(DumpBuffer, PrintReplacesTheText) {
    DumpCapture capture;
    capture.out.PrintAndWrite("first\n");
    capture.out.PrintAndWrite("second\n");
    EXPECT_EQ(capture.Text(), "first\nsecond\n");
}

// The buffer keeps 999 characters: Vendor and its tab take 8, which leaves 991 x's and drops the
// newline; after 990 a's only 9 b's fit, and tail is dropped entirely.
TEST(DumpBuffer, PiecesLongerThan999CharactersAreCut) {
    DumpCapture capture;
    const std::string name(1500, 'x');
    capture.out.PrintAndWrite("Vendor:\t%s\n", name.c_str());
    EXPECT_EQ(capture.Text(), "Vendor:\t" + std::string(999 - 8, 'x'));

    DumpCapture appended;
    appended.out.Print("%s", std::string(990, 'a').c_str());
    appended.out.Append("%s", std::string(20, 'b').c_str());
    appended.out.Append("tail");
    appended.out.Write();
    EXPECT_EQ(appended.Text(), std::string(990, 'a') + std::string(9, 'b'));
}

// WriteText bypasses the buffer, so all 5000 characters arrive.
TEST(DumpBuffer, WriteTextIsNotCut) {
    DumpCapture capture;
    const std::string table(5000, 't');
    capture.out.WriteText(table);
    EXPECT_EQ(capture.Text(), table);
}

}  // namespace
