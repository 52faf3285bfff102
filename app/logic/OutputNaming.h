// The names a batch gives: the output folder, and each output's name from its
// source's name and the formats on both sides.
#pragma once

#include <string>

// The output folder of a batch, ending with '/': an absolute name stands for itself,
// a relative one lies in the source folder. An empty name means no new folder.
std::string OutputFolder(const std::string& sourceFolder, bool createNewFolder, const std::string& newFolderName);

// The name of a file's output: the source format's extension after the last dot
// (matched as OpenFile matches it, without regard to case) replaced by the target's,
// so "TRIP.MPS" becomes "TRIP.gdb". A name that ends in the target's extension
// already is kept ("TRIP.MPS" to MPS). Any other name (no dot, another extension)
// is kept whole and the target's extension appended: "TRIP" becomes "TRIP.gdb", a
// GDB file named "trip.dat" becomes "trip.dat.gdb".
std::string OutputFileName(const std::string& name, const std::string& sourceExtension,
                           const std::string& targetExtension);
