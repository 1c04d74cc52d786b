// The eleven titles the remover knows: where each put its folders, group, shortcut and keys.
#pragma once

#include "platform/win32.h"

const int kTitleCount = 11;

struct TitleRecord {
    char displayName[MAX_PATH];
    char installFolder[MAX_PATH];
    char menuGroup[MAX_PATH];
    char shortcutName[MAX_PATH];
    char registryKey[MAX_PATH];
    BYTE alsoUnaccented;
};

// The titles in their fixed order, read-only for every user. They are written once, by
// LoadCatalogue, from compact texts: stored as full records, the zero-padded fields
// would make up most of the program file.
extern const TitleRecord (&Catalogue)[kTitleCount];

// Fills the catalogue; the program calls it before anything reads a title. Calling it again
// writes the same titles.
void LoadCatalogue();
