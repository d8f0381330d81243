/*
 * Wraps SQLite's default file system so that tests can break a chosen file operation. SQLite calls
 * the functions here, the counted ones ask Pass() first, and whatever may go ahead is forwarded to
 * the real file system or to the real file behind the wrapper. The fault settings and the counter
 * are shared by all files and connections, so an operation's number depends on everything done
 * since the last Arm(). Install() has to run before the connections that are to be affected are
 * opened.
 */
#include "fault_vfs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstring>

namespace engine::testing {

namespace {

sqlite3_vfs* real = nullptr;
FaultVfs::Mode mode = FaultVfs::Mode::Count;
int at = 0;
int operations = 0;
bool tripped = false;
bool readOnly = false;

// True when the operation may go ahead; counts it either way.
bool Pass() {
    // Counting before comparing makes the first operation number 1. With `at` = 3, operations 1
    // and 2 reach the real file; then Fail refuses 3, 4 and so on, while FailOnce refuses 3 and
    // lets 4 through.
    ++operations;
    // _exit runs no destructors and no exit handlers, so SQLite gets no chance to roll back or
    // close its files, and the operation itself never happens.
    if (mode == FaultVfs::Mode::Stop && operations == at) ::_exit(0);
    if ((mode == FaultVfs::Mode::Fail && operations >= at) || (mode == FaultVfs::Mode::FailOnce && operations == at)) {
        tripped = true;
        return false;
    }
    return true;
}

// SQLite knows only the sqlite3_file at the start, so `base` must stay the first member for the
// cast in Inner() to hold.
struct File {
    sqlite3_file base;
    sqlite3_file* inner;  // the real file, kept right behind this one
};

sqlite3_file* Inner(sqlite3_file* file) { return reinterpret_cast<File*>(file)->inner; }

// Closing is not counted and cannot be made to fail, so the real file is released even while every
// counted operation is refused.
int Close(sqlite3_file* f) {
    const int rc = Inner(f)->pMethods->xClose(Inner(f));
    return rc;
}
int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    // Each refusal returns the extended I/O error code of its own operation, as a real file system
    // would, and leaves the real file untouched.
    if (!Pass()) return SQLITE_IOERR_READ;
    return Inner(f)->pMethods->xRead(Inner(f), data, amount, offset);
}
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    if (!Pass()) return SQLITE_IOERR_WRITE;
    return Inner(f)->pMethods->xWrite(Inner(f), data, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (!Pass()) return SQLITE_IOERR_TRUNCATE;
    return Inner(f)->pMethods->xTruncate(Inner(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    if (!Pass()) return SQLITE_IOERR_FSYNC;
    return Inner(f)->pMethods->xSync(Inner(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    if (!Pass()) return SQLITE_IOERR_FSTAT;
    return Inner(f)->pMethods->xFileSize(Inner(f), size);
}
// Locking calls pass straight through and do not move the count, so an operation's number does not
// depend on them.
int Lock(sqlite3_file* f, int level) { return Inner(f)->pMethods->xLock(Inner(f), level); }
int Unlock(sqlite3_file* f, int level) { return Inner(f)->pMethods->xUnlock(Inner(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Inner(f)->pMethods->xCheckReservedLock(Inner(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Inner(f)->pMethods->xFileControl(Inner(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Inner(f)->pMethods->xSectorSize(Inner(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    if (!Pass()) return SQLITE_IOERR_SHMMAP;
    return Inner(f)->pMethods->xShmMap(Inner(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Inner(f)->pMethods->xShmLock(Inner(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { Inner(f)->pMethods->xShmBarrier(Inner(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Inner(f)->pMethods->xShmUnmap(Inner(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return Inner(f)->pMethods->xFetch(Inner(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) { return Inner(f)->pMethods->xUnfetch(Inner(f), offset, page); }

// Version 3 of the method table is the one that includes the shared-memory calls, which
// write-ahead logging uses, and the fetch calls for memory-mapped reads. The entries are
// positional and must keep SQLite's order.
const sqlite3_io_methods kMethods = {
    3,           Close,        Read,       Write,      Truncate,   Sync,  FileSize, Lock, Unlock, CheckReservedLock,
    FileControl, SectorSize,   DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    File* wrapper = reinterpret_cast<File*>(file);
    // Cleared before Pass() can refuse, so that a failed open leaves no methods and SQLite does
    // not call Close on a file that was never opened.
    wrapper->base.pMethods = nullptr;
    wrapper->inner = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    if (!Pass()) return SQLITE_CANTOPEN;
    // Only the main database is forced to read-only; journals and logs keep their flags. The
    // create flag goes too, because SQLite does not combine it with a read-only open.
    if (readOnly && (flags & SQLITE_OPEN_MAIN_DB)) flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    const int rc = real->xOpen(real, name, wrapper->inner, flags, outFlags);
    // SQLite calls xClose only on files whose methods are set.
    if (wrapper->inner->pMethods != nullptr) wrapper->base.pMethods = &kMethods;
    return rc;
}
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    if (!Pass()) return SQLITE_IOERR_DELETE;
    return real->xDelete(real, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return real->xAccess(real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) { return real->xFullPathname(real, name, size, out); }
void* DlOpen(sqlite3_vfs*, const char* name) { return real->xDlOpen(real, name); }
void DlError(sqlite3_vfs*, int size, char* out) { real->xDlError(real, size, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* name))(void) { return real->xDlSym(real, handle, name); }
void DlClose(sqlite3_vfs*, void* handle) { real->xDlClose(real, handle); }
int Randomness(sqlite3_vfs*, int size, char* out) { return real->xRandomness(real, size, out); }
int SleepFor(sqlite3_vfs*, int microseconds) { return real->xSleep(real, microseconds); }
int CurrentTime(sqlite3_vfs*, double* out) { return real->xCurrentTime(real, out); }
int GetLastError(sqlite3_vfs*, int size, char* out) { return real->xGetLastError(real, size, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return real->xCurrentTimeInt64(real, out); }

// SQLite keeps the pointer it is given at registration, so this object has static lifetime.
sqlite3_vfs vfs;

}  // namespace

void FaultVfs::Install() {
    // After the first call the default file system is this one. Looking it up again would make
    // `real` point at the wrapper, and each forwarded call would recurse without end.
    if (real != nullptr) return;
    real = sqlite3_vfs_find(nullptr);
    vfs = sqlite3_vfs{};
    vfs.iVersion = 2;
    // SQLite allocates this many bytes per open file: the wrapper first, then room for the real
    // file, which Open places at wrapper + 1.
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = "fault";
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = SleepFor;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    sqlite3_vfs_register(&vfs, /*makeDflt=*/1);
}

// Restarting the count makes `at` relative to this call. The read-only switch is separate and
// stays as it was.
void FaultVfs::Arm(Mode newMode, int newAt) {
    mode = newMode;
    at = newAt;
    operations = 0;
    tripped = false;
}

void FaultVfs::OpenReadOnly(bool value) { readOnly = value; }

int FaultVfs::Operations() { return operations; }

bool FaultVfs::Tripped() { return tripped; }

}  // namespace engine::testing
