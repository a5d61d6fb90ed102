// Helpers for file names made from outside text (a client's or a shop's name).
#pragma once

#include <QString>

namespace FileNameText {

// True for the directional formatting characters (U+202A-202E, U+2066-2069, U+200E, U+200F,
// U+061C). In a file name they make "abc\u202Efdp.exe" display as "abcexe.pdf".
bool isBidiControl(char32_t c);

// The text without directional formatting characters.
QString withoutBidiControls(const QString &text);

// The longest name, in bytes of UTF-8, that a file in this folder may have: what the file
// system reports, never more than 255 (the common limit of ext4, NTFS and APFS), 255 when
// it cannot be asked.
int maxNameBytes(const QString &directory);

// The leading part of text that fits in maxBytes bytes of UTF-8, cut only between whole
// characters (a letter with its marks stays together).
QString leftUtf8Bytes(const QString &text, int maxBytes);

} // namespace FileNameText
