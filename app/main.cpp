#include "app/demarrage.h"

int main(int argc, char** argv)
{
    return kzrcalcul(argc, argv);
}
