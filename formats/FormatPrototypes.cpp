// The formats the program registers, in registry order. The registry index of each
// format is stored in the user's settings: never reorder, only append.
#include "core/GPSFileManager.h"

std::vector<std::unique_ptr<CGPSFile>> CreateFormatPrototypes() {
    std::vector<std::unique_ptr<CGPSFile>> prototypes;
    return prototypes;
}
