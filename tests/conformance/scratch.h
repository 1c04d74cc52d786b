// A scratch registry key and folder of the conformance cases' own, made the same way on both
// sides and removed afterwards.
#pragma once

#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>

class Scratch : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A value or subkey in the scratch key.
    void SetString(const char *name, const std::string &text);
    void SetBytes(const char *name, DWORD type, const std::string &data);
    void MakeSubkey(const char *name);
    // A folder or file below the scratch folder, by relative path; returns the full path.
    std::string Folder(const std::string &relative);
    std::string File(const std::string &relative, DWORD attributes = FILE_ATTRIBUTE_ARCHIVE);
    std::string Path(const std::string &relative) const { return root_ + relative; }

    HKEY key_ = nullptr;
    std::string root_; // the scratch folder, with its trailing backslash

  private:
    void RemoveFolder(const std::string &path);
};

extern const char kScratchKey[];

// The last error, checked as Wine's own tests check it: set to a sentinel right before each call
// whose error a case checks, so that a code an earlier call left behind cannot pass for this
// call's, and printed as what was got against what was expected.
const DWORD kErrorSentinel = 0xdeadbeef;
inline void ArmLastError() {
    SetLastError(kErrorSentinel);
}
::testing::AssertionResult ErrorIs(const char *got_text, const char *expected_text, DWORD got,
                                   DWORD expected);
// An error read earlier (kept across other calls), and the last error now.
#define EXPECT_ERROR(got, expected) EXPECT_ERROR_NAMED(got, expected, #got, #expected)
#define EXPECT_LAST_ERROR(expected)                                                                \
    EXPECT_ERROR_NAMED(GetLastError(), expected, "last error", #expected)
#define EXPECT_ERROR_NAMED(got, expected, got_text, expected_text)                                 \
    do {                                                                                           \
        ::testing::AssertionResult error_is = ErrorIs(got_text, expected_text, (got), (expected)); \
        if (!error_is) {                                                                           \
            ADD_FAILURE() << error_is.message();                                                   \
        }                                                                                          \
    } while (0)
