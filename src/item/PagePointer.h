#pragma once

#include <QString>

// The record pointer of a compound object's page: the characters after the
// first "QELPPTR=" in the page's entry, up to the first one that is not a
// letter, digit, "-", "_" or "."; empty when the entry has no "QELPPTR=".
QString pagePointer(const QString &entry);
