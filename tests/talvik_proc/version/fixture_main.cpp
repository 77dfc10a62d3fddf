// A program that does nothing: only its file, and the version section in it, matter.
int main() { return 0; }
