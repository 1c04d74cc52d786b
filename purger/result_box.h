// The result box's text: how many components went and, when something of the title stayed,
// which entry and what to do about it.
#pragma once

#include "platform/win32.h"
#include "purger/what_stayed.h"

// The result box's text, in a buffer of kResultLength bytes: the count line and, when something
// of the title stayed, its path shortened to kShownPathLength at folders and what to do about
// it.
const int kShownPathLength = 72;
const int kResultLength = MAX_PATH;
void WriteResult(char *text, int count, const WhatStayed &stayed);
