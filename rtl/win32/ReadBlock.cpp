// The memory a read block lies in on Windows: new[].
#include "rtl/ReadBlock.h"

TBlock AllocateBlock(std::size_t size) { return TBlock(new char[size]); }

void TBlockFree::operator()(char* p) const { delete[] p; }
