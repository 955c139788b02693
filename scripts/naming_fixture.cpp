// What the naming rule of .clang-tidy must report: every line marked
// "reported" declares a misnamed type, function or member, and no other
// line is reported. `check_sources.py --self-test` parses this file on its
// own; it is part of no target.
#include <coroutine>

namespace fixture {

class proxy_row // reported
{
public:
    int rowCount() const { return _count; }
    void Refresh() { } // reported
    int visible_rows = 0; // reported
    int shownRows = 0;

protected:
    void onChanged() { }
    virtual void _recompute() { }
    virtual void Recompute_all() { } // reported

private:
    void rebuild() { } // reported
    void _rebuildIndex() { }
    int count = 0; // reported
    int _count = 0;
    static int _instances;
};

class ProxyRow
{ };

struct Task
{
    // The compiler looks these names up: they keep their spelling.
    struct promise_type // NOLINT(readability-identifier-naming)
    {
        Task get_return_object() { return {}; } // NOLINT(readability-identifier-naming)
    };
};

void load_profile() { } // reported
void loadProfile() { }

} // namespace fixture
