// The program the GoogleTest programs' precompiled header is built for: it
// has their compile options, so they can use the header it makes.
int main()
{
    return 0;
}
