// Keeps a subsystem library valid before its first source file lands.
