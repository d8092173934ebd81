// The trivial child of the suite that the spawn benchmark starts.
int main() { return 0; }
