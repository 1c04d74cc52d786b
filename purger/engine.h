// The removal engine: deletes what one catalogue row names and counts what it removed.
#pragma once

#include "platform/win32.h"
#include "purger/paths.h"
#include "purger/what_stayed.h"

// Removes the row's folders, group, shortcut and keys, and returns the number of components
// removed, 0 for an index outside the catalogue. It waits with wait (without one, it sleeps
// through each pause) and writes what stayed to stayed, if given.
int UninstallProduct(int index, WaitProcedure wait = nullptr, WhatStayed *stayed = nullptr);
