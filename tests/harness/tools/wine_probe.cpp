// Run before the Wine tests of a build: it exits with its own bitness (32 or
// 64), which shows that Wine really ran a program of this build.
int main() { return static_cast<int>(sizeof(void*) * 8); }
