#include "formats/FormatRegistry.h"

#include "formats/gdb/GDBFile.h"
#include "formats/gpx/GPXFile.h"
#include "formats/mps/MPSFile.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"
#include "formats/gtm/GTMFile.h"
#include "formats/fit/FITFile.h"
#include "formats/kml/KMLFile.h"
#include "formats/tcx/TCXFile.h"

std::vector<std::unique_ptr<CGPSFile>> CreateFormatPrototypes() {
    std::vector<std::unique_ptr<CGPSFile>> prototypes;
    prototypes.push_back(std::make_unique<CMPSFile>());
    prototypes.push_back(std::make_unique<CGDBFile>());
    prototypes.push_back(std::make_unique<CGPXFile>());
    prototypes.push_back(std::make_unique<CEVOFile>());
    prototypes.push_back(std::make_unique<CWTRFile>());
    prototypes.push_back(std::make_unique<CGTMFile>());
    prototypes.push_back(std::make_unique<CFITFile>());
    prototypes.push_back(std::make_unique<CKMLFile>());
    prototypes.push_back(std::make_unique<CKMZFile>());
    prototypes.push_back(std::make_unique<CTCXFile>());
    return prototypes;
}
