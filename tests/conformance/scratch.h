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
