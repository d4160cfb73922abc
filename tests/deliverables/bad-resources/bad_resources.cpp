// Never run: only its resources are looked at.
int main() { return 0; }
