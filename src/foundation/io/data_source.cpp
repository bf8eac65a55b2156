// DataSource: literal bytes or a file name as the source of a body.
#include "foundation/io/data_source.h"

namespace velquor {

void DataSource::Clear() {
  bytes.Clear();
  fileName.Clear();
  kind = 0;
  offset = 0;
  length = -1;
}

int DataSource::SetFileName(const char* path) {
  Clear();
  return path == nullptr ? kOk : fileName.Assign(path);
}

int DataSource::CopyFileSource(const DataSource& other) {
  if (other.kind == 1) {
    Clear();
    return kFailed;
  }
  if (&other == this) return kOk;
  ByteString name;
  if (name.CopyFrom(other.fileName) != kOk) return kOutOfMemory;
  return SetFileName(name.CStr());
}

}  // namespace velquor
