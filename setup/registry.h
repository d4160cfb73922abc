// The setup program's registry operations. Each opens its key from the root,
// acts and closes it again; none reports an error, and none changes anything
// when its key cannot be opened. A leading backslash in a key path is dropped.
// An empty value name means the key's default value.
#pragma once
#include <windows.h>

#include <string>

#include "../win32/handles.h"

// Opens `path` under `root` for reading: standard read access, else
// query + enumerate + read-control, else query alone. Empty on failure.
UniqueRegKey OpenKeyReadOnly(HKEY root, const std::string& path);

// A REG_SZ value's text up to its first zero byte; "" when the key or value is
// missing or the value is of any other type. Safe whatever the stored size and
// whether or not the data ends in a zero byte.
std::string ReadStringValue(HKEY key, const std::string& name);
std::string ReadRegValue(HKEY root, const std::string& path, const std::string& name);

std::string ReadClassesValue(const std::string& path, const std::string& name);
std::string ReadUserValue(const std::string& path, const std::string& name);
void WriteClassesValue(const std::string& path, const std::string& name, const std::string& text);
void WriteUserValue(const std::string& path, const std::string& name, const std::string& text);
void DeleteUserValue(const std::string& path, const std::string& name);
void DeleteUserKey(const std::string& path);
void DeleteKeyTree(HKEY root, const std::string& path);
bool HasRegValue(HKEY root, const std::string& path, const std::string& name);

// Writes `text` as REG_SZ with its terminating zero counted; false on failure.
bool SetStringValue(HKEY key, const std::string& name, const std::string& text);
