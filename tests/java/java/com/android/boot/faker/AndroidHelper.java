package com.android.boot.faker;

import java.util.ArrayList;
import java.util.List;

/**
 * Stands in for the Android host's helper in the bridge tests: records every message, throws on
 * request, and answers reward requests through the native deliver like the host does.
 */
public class AndroidHelper {
    /** Scene object that the answers to reward requests go to. */
    public static final String RECEIVER = "AndroidReceiver";

    private static final List<String> received = new ArrayList<>();

    public AndroidHelper() {}

    public void invoke(String message) {
        synchronized (received) {
            received.add(message);
        }
        if (message == null) return;
        if (message.startsWith("Throw:")) {
            throw new IllegalStateException(message.substring("Throw:".length()));
        }
        if (message.startsWith("Reward")) {
            deliver(RECEIVER, "GetAndroidMsg", message);
        }
    }

    /** Everything received since the last call, oldest first. */
    public static String[] takeReceived() {
        synchronized (received) {
            String[] all = received.toArray(new String[0]);
            received.clear();
            return all;
        }
    }

    /** Delivers from the calling thread. */
    public static void answer(String objectName, String method, String arg) {
        deliver(objectName, method, arg);
    }

    /** Delivers from a Java thread of its own, and waits for it. */
    public static void answerFromNewThread(String objectName, String method, String arg)
            throws InterruptedException {
        Thread thread = new Thread(() -> deliver(objectName, method, arg), "host-answer");
        thread.start();
        thread.join();
    }

    /** How many live threads carry this name. */
    public static int liveThreadsNamed(String name) {
        int count = 0;
        for (Thread thread : Thread.getAllStackTraces().keySet()) {
            if (thread.isAlive() && thread.getName().equals(name)) ++count;
        }
        return count;
    }

    static native void deliver(String objectName, String method, String arg);
}
