// The memory a read block lies in in the web page: new[] (wasm's one linear
// memory has no mappings).
#include "rtl/ReadBlock.h"

TBlock AllocateBlock(std::size_t size) { return TBlock(new char[size]); }

void TBlockFree::operator()(char* p) const { delete[] p; }
