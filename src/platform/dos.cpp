#include "platform/dos.h"

#include "platform/machine.h"

namespace electa::platform {

// Placeholder until the DOS services land.
Dos::Dos(Machine& machine, const MachineConfig&) : machine_(machine) {}
Dos::~Dos() = default;
int Dos::Open(const std::string&, OpenMode, int&) { return dos_error::kFileNotFound; }
int Dos::Read(int, void*, size_t, size_t&) { return dos_error::kInvalidHandle; }
int Dos::Write(int, const void*, size_t, size_t&) { return dos_error::kInvalidHandle; }
int Dos::Seek(int, int64_t, int, int64_t&) { return dos_error::kInvalidHandle; }
int Dos::Size(int, int64_t&) { return dos_error::kInvalidHandle; }
int Dos::Commit(int) { return dos_error::kInvalidHandle; }
int Dos::Lock(int, bool) { return dos_error::kInvalidHandle; }
int Dos::Unlock(int) { return dos_error::kInvalidHandle; }
int Dos::Close(int) { return dos_error::kInvalidHandle; }
void Dos::CloseAll() {}
int Dos::Delete(const std::string&) { return dos_error::kFileNotFound; }
int Dos::Rename(const std::string&, const std::string&) { return dos_error::kFileNotFound; }
int Dos::FindFirst(const std::string&, uint8_t, FindData&) { return dos_error::kFileNotFound; }
int Dos::FindNext(FindData&) { return dos_error::kNoMoreFiles; }
std::string Dos::HostPath(const std::string&) { return {}; }

}  // namespace electa::platform
