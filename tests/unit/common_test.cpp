// The shared text routine.
#include "common/text.h"

#include <gtest/gtest.h>

#include <cstring>

// Checks that AppendText copies a text with its terminator but returns the length without it, and
// returns 0 when either pointer is null, so that callers can add up the results to build a path in
// one buffer.
TEST(AppendText, CopiesTheTextWithItsTerminatorAndCountsTheBytes) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(AppendText(buffer, "D\xE9"
                                 "but"),
              5);
    // Seven bytes are compared: the five of the text, the terminator at index 5, and one 'x' of
    // the fill that must survive.
    EXPECT_EQ(std::memcmp(buffer,
                          "D\xE9"
                          "but\0x",
                          7),
              0);
}

TEST(AppendText, EmptySourceWritesOnlyTheTerminator) {
    char buffer[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(AppendText(buffer, ""), 0);
    EXPECT_EQ(std::memcmp(buffer, "\0bcd", 4), 0);
}

TEST(AppendText, NullSourceOrDestinationWritesNothing) {
    char buffer[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(AppendText(buffer, nullptr), 0);
    EXPECT_EQ(AppendText(nullptr, "text"), 0);
    EXPECT_EQ(std::memcmp(buffer, "abcd", 4), 0);
}

TEST(AppendText, RunningLengthBuildsAPath) {
    char path[32];
    int length = 0;
    length += AppendText(path + length, "C:\\");
    // Starts on the terminator left at index 3 and overwrites it; 3 + 10 bytes make 13.
    length += AppendText(path + length, "Lu Var\xE9no\\");
    EXPECT_EQ(length, 13);
    EXPECT_STREQ(path, "C:\\Lu Var\xE9no\\");
}
