// The layer check's program: no code of its own. It links every object of one
// library with only the libraries below it (see korva_layer_check).
int main() { return 0; }
