#pragma once

// A program's version resource on this platform is the ELF section
// ".winzelk_version": zero-terminated texts in pairs, first "Translation" with the
// language and code page as eight hexadecimal digits, then each entry's name and
// value. A program declares its own with WINZELK_VERSION_RESOURCE; this header needs
// nothing else, so a program file without Qt declares it too.
#define WINZELK_VERSION_RESOURCE(name, text) __attribute__((section(".winzelk_version"), used)) static const char name[] = text
