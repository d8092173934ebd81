// tfail: the tests' command that prints nothing and fails.
int main() { return 3; }
