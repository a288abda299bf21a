package te.test;

/** Classes that the bridge must refuse, each in its own way. */
final class BridgeFixtures {
    private BridgeFixtures() {}
}

class ThrowingConstructor {
    ThrowingConstructor() {
        throw new IllegalStateException("构造失败");
    }
}

class NeedsArgument {
    NeedsArgument(int value) {}
}

abstract class AbstractHelper {
    AbstractHelper() {}

    public void invoke(String message) {}
}

interface HelperInterface {
    void invoke(String message);
}

class FailingStaticInit {
    static {
        fail();
    }

    static void fail() {
        throw new IllegalStateException("static init");
    }
}

class WrongSignatures {
    WrongSignatures() {}

    public void takesInt(int value) {}

    public String returnsText(String message) {
        return message;
    }

    public static void staticInvoke(String message) {}
}
