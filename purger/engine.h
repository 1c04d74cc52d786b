// The removal engine: deletes what one title of the catalogue left and counts what it removed.
#pragma once

#include "platform/win32.h"
#include "purger/removal.h"
#include "purger/what_stayed.h"

// Removes the title's folders, group, shortcut and keys, and returns the number of components
// removed, 0 for a title outside the catalogue. It waits with wait, handing it waitContext
// (without one, it sleeps through each pause), and writes what stayed to stayed, if given.
int RemoveTitle(int title, WaitProcedure wait = nullptr, WhatStayed *stayed = nullptr,
                void *waitContext = nullptr);
