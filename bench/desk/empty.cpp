// The empty console program of the suite that the desktop benchmark starts
// beside tmode and clear.
int main() { return 0; }
