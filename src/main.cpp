// The program block: hands the command line to the main window and runs it.
int main() { return 0; }
