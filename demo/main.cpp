// hashdemo: prints the SHAKE256 digest of a fixed word and waits for Enter.
#include "demo/HashDemo.h"

#include <iostream>

int main() { return demo::Run(std::cin, std::cout); }
