// Files that take their name only when they are complete. The data go to a file without a name
// in the folder of the final name, so that a run killed midway leaves nothing under any name;
// the finished file is then linked under its name, replacing an older file of that name in one
// rename. File systems without unnamed files (network and FAT folders) get a hidden name beside
// the final one instead.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdio>
#include <sys/types.h>

namespace qx {

// A new unnamed file (mode 0600 until changed) in the folder of finalName, open for reading and
// writing; -1 where the file system has none, or the descriptor links it is named through are
// missing.
int OpenUnnamedFile(const QByteArray& finalName);
// Gives the unnamed file behind fd the name finalName: a new name in one step, an existing file
// replaced by a rename from a hidden name, so that it stays whole until the new one is. False,
// with errno set and nothing named, when that failed.
bool NameUnnamedFile(int fd, const QByteArray& finalName);
// A name under which another program (of this user) or a library can open the file behind fd
// while this process holds it.
QByteArray DescriptorLink(int fd);
// The hidden name beside the final one: "." + name + ".XXXXXX", with the name shortened so
// that the whole fits NAME_MAX (a 255-byte output name must still be writable).
QByteArray HiddenTempName(const QByteArray& finalName);
// The mode a plain fopen("wb") would give a new file: 0666 less the umask.
mode_t NewFileMode();

// Naming put off. A process that writes many small files one after another (a conversion worker)
// may have its finished unnamed files held back and named together: their data are all sent to
// the disk first and then synced in order, so that the first sync finds the others' data on
// their way and the run does not wait for the disk once per file. Every file is still complete
// and on the disk before it takes its name, and the files take their names in the order they
// were finished. Off unless turned on; the holder names or drops what it holds before it says
// anything about those files.
void HoldFinishedFiles(bool on);
bool HoldingFinishedFiles();
// The conversion the files finished from now on belong to, to tell which one a failure hits.
void SetFinishedFilesOwner(std::size_t owner);
// Takes the finished unnamed file (its stream, already flushed) to be synced and named
// finalName later; the stream is closed then.
void HoldFinishedFile(std::FILE* file, const QByteArray& finalName);
// Syncs and names the held files in order and closes them. False when one could not be synced
// or named: that one and every later one are dropped unnamed, and failedOwner tells whose the
// first was. The files held before it have their names.
bool NameHeldFiles(std::size_t& failedOwner);

} // namespace qx
