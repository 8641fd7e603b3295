// The private environment every test program runs in: the profile, the data folder and the
// runtime folder live in one temporary folder removed at exit, and Qt runs on the offscreen
// platform so no test needs a display. Test programs with windows have their own main() that
// builds a QApplication after this.
#pragma once

#include <QTemporaryDir>

namespace qx::test {

// Sets the environment into `home`; false when the folder could not be made.
bool PrepareTestEnvironment(QTemporaryDir& home);

} // namespace qx::test
