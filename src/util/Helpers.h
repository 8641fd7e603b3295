// The helper unit in one include: paths, texts, system questions, the classes-root store, pen
// control files, geometry, palettes and colours, scrambling.
#pragma once

#include "util/ClassesRoot.h"
#include "util/ColorHelpers.h"
#include "util/Geometry.h"
#include "util/PathHelpers.h"
#include "util/PenControlFile.h"
#include "util/Scramble.h"
#include "util/SystemHelpers.h"
#include "util/TextHelpers.h"
