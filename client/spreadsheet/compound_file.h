#pragma once
// The compound file (OLE2 structured storage, version 3, 512-byte sectors)
// that holds a workbook: a root storage with one stream.
#include <string>

// Returns the bytes of a compound file whose root holds the single stream
// `streamName` (ASCII, at most 31 characters) with `content`. Content shorter
// than the 4096-byte mini-stream cut-off is padded with zero bytes up to it,
// so that the stream lives in ordinary sectors.
std::string BuildCompoundFile(const std::string& streamName, std::string content);
