// The 21 pictures of the option trees' rows, by index: the groups' symbols, and image 0 that
// keeps the place under check boxes, radio buttons and colour cells.
#pragma once

#include <QIcon>

#include <vector>

namespace qx::options {

std::vector<QIcon> OptionsTreeImages();

} // namespace qx::options
