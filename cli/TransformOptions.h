// The CLI reads its transform options with the parser the desktop program shares.
#pragma once

#include "core/transforms/OptionParsing.h"
