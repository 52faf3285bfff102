// The code page of an object's texts when the person chose none: for a file read,
// found from the bytes of its texts, else the locale's; for an 8-bit target, one that
// holds the texts it is built from.
#pragma once

#include "core/GPSFile.h"
#include "core/GpsData.h"
#include "platform/CodePage.h"
#include "platform/CodePageDetection.h"

// Gives file (just read) the code page of its texts: chosen when given, else the one
// found from the bytes of its texts, else the locale's (localePage); with where it
// came from.
void AssignTextCodePage(CGPSFile& file, const platform::CodePage* chosen, const platform::CodePage& localePage);

// The code page an 8-bit target built from data is written in when the person chose
// none: the first of the source's (sourcePage, when the source had texts in one), the
// locale's and then the other offered pages in which every text of data can be
// written; when none holds them all, the one that lacks the fewest characters (the
// loss is named as ever).
const platform::CodePage& WritingCodePage(const gps::Data& data, const platform::CodePage* sourcePage,
                                          const platform::CodePage& localePage);

// The code page file's texts are in, or null when it holds no text in one.
const platform::CodePage* CodePageOfTexts(const CGPSFile& file);
