// A shared library that is no plug-in: it exports no "RunTimeExecute".
extern "C" __attribute__((visibility("default"))) int SomethingElse()
{
    return 1;
}
