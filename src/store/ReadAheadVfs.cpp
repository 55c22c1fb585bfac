#include "store/ReadAheadVfs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orvanta {

namespace {

constexpr int kWindow = 256 * 1024;
constexpr int kLargestWindowed = 16 * 1024;
// A file-control opcode of our own; SQLite passes unknown ones to the VFS.
constexpr int kReadAheadControl = 0x4f525641;

// Our file object; the default VFS's file object follows it in the same allocation. SQLite
// allocates file objects 8-byte aligned, so neither part may ask for more.
struct ReadAheadFile {
    sqlite3_file base;
    bool enabled;
    sqlite3_int64 fileSize;
    sqlite3_int64 windowStart;
    sqlite3_int64 lastRead;  // where the previous read began: the direction of the next window
    int windowLength;
    unsigned char* window;

    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    void Drop() { windowLength = 0; }
};

static_assert(alignof(ReadAheadFile) <= 8 && sizeof(ReadAheadFile) % 8 == 0);

ReadAheadFile* Of(sqlite3_file* f) { return reinterpret_cast<ReadAheadFile*>(f); }
sqlite3_file* Real(sqlite3_file* f) { return Of(f)->Real(); }
const sqlite3_io_methods* M(sqlite3_file* f) { return Real(f)->pMethods; }

void Disable(ReadAheadFile* f) {
    std::free(f->window);
    f->window = nullptr;
    f->enabled = false;
    f->lastRead = 0;
    f->Drop();
}

int Close(sqlite3_file* f) {
    Disable(Of(f));
    return M(f)->xClose(Real(f));
}

int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    ReadAheadFile* f = Of(file);
    // Large pages are read as they are: a window would only add a copy.
    if (f->enabled && amount <= kLargestWindowed) {
        if (offset >= f->windowStart && offset + amount <= f->windowStart + f->windowLength) {
            std::memcpy(out, f->window + (offset - f->windowStart), static_cast<size_t>(amount));
            return SQLITE_OK;
        }
        // A clip's chain runs backwards through the file where it was written into freed pages
        // (SQLite takes the free page nearest the one before): the window then ends at the read.
        const bool backwards = offset < f->lastRead;
        f->lastRead = offset;
        const sqlite3_int64 start =
            backwards ? std::max<sqlite3_int64>(0, offset + amount - kWindow) : offset;
        const sqlite3_int64 length = std::min<sqlite3_int64>(kWindow, f->fileSize - start);
        if (start + length >= offset + amount &&
            M(file)->xRead(Real(file), f->window, static_cast<int>(length), start) == SQLITE_OK) {
            f->windowStart = start;
            f->windowLength = static_cast<int>(length);
            std::memcpy(out, f->window + (offset - start), static_cast<size_t>(amount));
            return SQLITE_OK;
        }
        // Past the end, or a failure: the plain read gives SQLite its own answer.
        f->Drop();
    }
    return M(file)->xRead(Real(file), out, amount, offset);
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    ReadAheadFile* f = Of(file);
    // Only a write over the window makes it stale: a clip written back page by page spills the
    // pages behind it while the window lies ahead.
    if (offset < f->windowStart + f->windowLength && f->windowStart < offset + amount) f->Drop();
    const int rc = M(file)->xWrite(Real(file), data, amount, offset);
    if (rc == SQLITE_OK) f->fileSize = std::max(f->fileSize, offset + amount);
    return rc;
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    Of(f)->Drop();
    const int rc = M(f)->xTruncate(Real(f), size);
    if (rc == SQLITE_OK) Of(f)->fileSize = std::min(Of(f)->fileSize, size);
    return rc;
}

int Sync(sqlite3_file* f, int flags) { return M(f)->xSync(Real(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return M(f)->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return M(f)->xLock(Real(f), level); }

int Unlock(sqlite3_file* f, int level) {
    Of(f)->Drop();  // without the lock, another process may change the file
    return M(f)->xUnlock(Real(f), level);
}

int CheckReservedLock(sqlite3_file* f, int* out) { return M(f)->xCheckReservedLock(Real(f), out); }

int FileControl(sqlite3_file* file, int op, void* arg) {
    if (op != kReadAheadControl) return M(file)->xFileControl(Real(file), op, arg);
    ReadAheadFile* f = Of(file);
    Disable(f);
    if (*static_cast<int*>(arg)) {
        f->window = static_cast<unsigned char*>(std::malloc(kWindow));
        f->enabled = f->window && M(file)->xFileSize(Real(file), &f->fileSize) == SQLITE_OK;
        if (!f->enabled) Disable(f);
    }
    return SQLITE_OK;
}

int SectorSize(sqlite3_file* f) { return M(f)->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return M(f)->xDeviceCharacteristics(Real(f)); }

int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    if (M(f)->iVersion < 2) return SQLITE_IOERR;
    return M(f)->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    if (M(f)->iVersion < 2) return SQLITE_IOERR;
    return M(f)->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    if (M(f)->iVersion >= 2) M(f)->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    if (M(f)->iVersion < 2) return SQLITE_OK;
    return M(f)->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    *out = nullptr;
    if (M(f)->iVersion < 3) return SQLITE_OK;
    return M(f)->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    if (M(f)->iVersion < 3) return SQLITE_OK;
    return M(f)->xUnfetch(Real(f), offset, p);
}

const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

sqlite3_vfs* Root(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    ReadAheadFile* f = Of(file);
    std::memset(f, 0, sizeof *f);
    sqlite3_vfs* root = Root(vfs);
    const int rc = root->xOpen(root, name, f->Real(), flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->Real()->pMethods) f->Real()->pMethods->xClose(f->Real());
        file->pMethods = nullptr;
        return rc;
    }
    file->pMethods = &kMethods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs* v, const char* name, int syncDir) {
    return Root(v)->xDelete(Root(v), name, syncDir);
}
int Access(sqlite3_vfs* v, const char* name, int flags, int* out) {
    return Root(v)->xAccess(Root(v), name, flags, out);
}
int FullPathname(sqlite3_vfs* v, const char* name, int n, char* out) {
    return Root(v)->xFullPathname(Root(v), name, n, out);
}
void* DlOpen(sqlite3_vfs* v, const char* name) { return Root(v)->xDlOpen(Root(v), name); }
void DlError(sqlite3_vfs* v, int n, char* out) { Root(v)->xDlError(Root(v), n, out); }
void (*DlSym(sqlite3_vfs* v, void* handle, const char* symbol))(void) {
    return Root(v)->xDlSym(Root(v), handle, symbol);
}
void DlClose(sqlite3_vfs* v, void* handle) { Root(v)->xDlClose(Root(v), handle); }
int Randomness(sqlite3_vfs* v, int n, char* out) { return Root(v)->xRandomness(Root(v), n, out); }
int Sleep(sqlite3_vfs* v, int micros) { return Root(v)->xSleep(Root(v), micros); }
int CurrentTime(sqlite3_vfs* v, double* out) { return Root(v)->xCurrentTime(Root(v), out); }
int GetLastError(sqlite3_vfs* v, int n, char* out) {
    return Root(v)->xGetLastError(Root(v), n, out);
}
int CurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) {
    return Root(v)->xCurrentTimeInt64(Root(v), out);
}

sqlite3_vfs* Register() {
    sqlite3_vfs* root = sqlite3_vfs_find(nullptr);
    if (!root || root->iVersion < 2) return nullptr;
    static sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(ReadAheadFile)) + root->szOsFile;
    vfs.mxPathname = root->mxPathname;
    vfs.zName = "orvanta-readahead";
    vfs.pAppData = root;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? &vfs : nullptr;
}

}  // namespace

const char* ReadAheadVfsName() {
    static sqlite3_vfs* vfs = Register();
    return vfs ? vfs->zName : nullptr;
}

ReadAheadScope::ReadAheadScope(sqlite3* db) : db_(db) {
    int on = 1;
    sqlite3_file_control(db_, "main", kReadAheadControl, &on);
}

ReadAheadScope::~ReadAheadScope() {
    int off = 0;
    sqlite3_file_control(db_, "main", kReadAheadControl, &off);
}

}  // namespace orvanta
