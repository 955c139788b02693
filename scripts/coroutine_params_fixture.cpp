// What scripts/check_coroutines.py must report: every line marked
// "reported" declares a reference parameter of a coroutine, and no other
// line is reported. `check_coroutines.py --self-test` compiles this file on
// its own; it is part of no target.
#include <coroutine>
#include <string>
#include <utility>

namespace {

struct Task
{
    struct promise_type
    {
        Task get_return_object() { return {}; }
        std::suspend_never initial_suspend() { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        std::suspend_never yield_value(int) { return {}; }
        void return_void() { }
        void unhandled_exception() { }
    };
};

struct Pause
{
    bool await_ready() { return false; }
    void await_suspend(std::coroutine_handle<>) { }
    void await_resume() { }
};

void use(const std::string &) { }

// Coroutines: each reference parameter is reported.
Task readsAfterPause(const std::string &text) // reported
{
    co_await Pause{};
    use(text);
}

Task takesOwnership(std::string &&text) // reported
{
    co_await Pause{};
    use(text);
}

Task yields(const std::string &text) // reported
{
    co_yield 1;
    use(text);
}

template<typename T>
Task generic(const T &value) // reported
{
    co_await Pause{};
    use(value);
}

struct Owner
{
    Task member(const std::string &text) // reported
    {
        co_await Pause{};
        use(text);
    }
};

void holdsCoroutineLambda()
{
    auto lambda = [](const std::string &text) -> Task { // reported
        co_await Pause{};
        use(text);
    };
    lambda(std::string());
}

// Not coroutines: nothing is reported.
Task byValue(std::string text)
{
    co_await Pause{};
    use(text);
}

void plainHoldingCoroutine(const std::string &text)
{
    auto lambda = [](std::string copy) -> Task {
        co_await Pause{};
        use(copy);
    };
    lambda(text);
}

Task lambdasInside(std::string text)
{
    auto plain = [](const std::string &part) { use(part); };
    auto capturing = [&text](const std::string &part) { use(text + part); };
    struct Local
    {
        static void take(const std::string &part) { use(part); }
    };
    co_await Pause{};
    plain(text);
    capturing(text);
    Local::take(text);
}

void instantiate()
{
    readsAfterPause(std::string());
    takesOwnership(std::string());
    yields(std::string());
    generic(std::string());
    Owner().member(std::string());
    holdsCoroutineLambda();
    byValue(std::string());
    plainHoldingCoroutine(std::string());
    lambdasInside(std::string());
}

} // namespace

int main()
{
    instantiate();
}
