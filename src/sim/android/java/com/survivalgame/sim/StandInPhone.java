package com.survivalgame.sim;

import android.os.Build;
import android.os.Vibrator;
import com.survivalgame.engine.PlayerActivity;
import java.lang.reflect.Constructor;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Supplier;

/**
 * The phone behind the stand-in Android classes: what it has, which calls fail on request, and the
 * record of every call made on it and every vibration it accepted. The native side arranges and
 * reads it; the stand-ins go through call() and run().
 *
 * A call is recorded as "android.os.Vibrator.vibrate(long[] {100, 200}, int -1)", object arguments by
 * their class name, with " -> threw" after one that failed. An accepted vibration is recorded as
 * "vibrate(long 50)", "vibrate(long[] {0, 300}, int -1)" or "vibrate(oneShot(50 ms, amplitude 1))".
 */
public final class StandInPhone {
    private StandInPhone() {}

    private static final class Failure {
        final String exceptionClass;
        final String message;
        int remaining;  // -1: every call

        Failure(String exceptionClass, String message, int remaining) {
            this.exceptionClass = exceptionClass;
            this.message = message;
            this.remaining = remaining;
        }
    }

    private static final List<String> calls = new ArrayList<>();
    private static final List<String> vibrations = new ArrayList<>();
    private static final Map<String, Failure> failures = new HashMap<>();
    private static Vibrator vibrator = new Vibrator();
    private static boolean vibratorPresent = true;

    /** A phone as it is at start: API 34, the player's activity running, a vibrator, nothing failing or recorded. */
    public static synchronized void reset() {
        Build.VERSION.SDK_INT = 34;
        PlayerActivity.currentActivity = new PlayerActivity();
        vibrator = new Vibrator();
        vibratorPresent = true;
        failures.clear();
        clearRecords();
    }

    public static synchronized void setSdkInt(int sdkInt) {
        Build.VERSION.SDK_INT = sdkInt;
    }

    /** Without an activity the player's "currentActivity" is null, as before the player has started. */
    public static synchronized void setActivityPresent(boolean present) {
        PlayerActivity.currentActivity = present ? new PlayerActivity() : null;
    }

    /** Without a vibrator getSystemService("vibrator") returns null. */
    public static synchronized void setVibratorPresent(boolean present) {
        vibratorPresent = present;
    }

    /**
     * Makes calls of a method name (every overload) throw an exception of the class, made with the
     * message, `times` times (-1: until clearFailures). The class needs a constructor taking a String.
     */
    public static synchronized void failCall(String method, String exceptionClass, String message, int times) {
        failures.put(method, new Failure(exceptionClass, message, times));
    }

    public static synchronized void clearFailures() {
        failures.clear();
    }

    public static synchronized void clearRecords() {
        calls.clear();
        vibrations.clear();
    }

    public static synchronized String[] calls() {
        return calls.toArray(new String[0]);
    }

    public static synchronized String[] vibrations() {
        return vibrations.toArray(new String[0]);
    }

    // ---- for the stand-in classes ----

    /** Records a call on `receiver` (an object, or the class of a static method), then runs it. */
    public static synchronized <T> T call(Object receiver, String method, String args, Supplier<T> body) {
        final String className = receiver instanceof Class ? ((Class<?>) receiver).getName() : receiver.getClass().getName();
        final int index = calls.size();
        calls.add(className + "." + method + "(" + args + ")");
        try {
            throwIfFailing(method);
            return body.get();
        } catch (Throwable e) {
            calls.set(index, calls.get(index) + " -> threw");
            StandInPhone.<RuntimeException>sneakyThrow(e);
            return null;
        }
    }

    public static void run(Object receiver, String method, String args, Runnable body) {
        call(receiver, method, args, () -> {
            body.run();
            return null;
        });
    }

    public static synchronized Object service(String name) {
        return VIBRATOR.equals(name) && vibratorPresent ? vibrator : null;
    }

    public static synchronized void vibrated(String request) {
        vibrations.add("vibrate(" + request + ")");
    }

    public static String arg(long v) { return "long " + v; }
    public static String arg(int v) { return "int " + v; }
    public static String arg(long[] v) { return "long[] " + numbers(v); }
    public static String arg(int[] v) { return "int[] " + numbers(v); }
    public static String arg(String v) { return v == null ? "null" : "\"" + v + "\""; }
    public static String arg(Object v) { return v == null ? "null" : v.getClass().getName(); }

    public static String numbers(long[] values) {
        if (values == null) return "null";
        final StringBuilder text = new StringBuilder("{");
        for (int i = 0; i < values.length; ++i) text.append(i > 0 ? ", " : "").append(values[i]);
        return text.append('}').toString();
    }

    public static String numbers(int[] values) {
        if (values == null) return "null";
        final StringBuilder text = new StringBuilder("{");
        for (int i = 0; i < values.length; ++i) text.append(i > 0 ? ", " : "").append(values[i]);
        return text.append('}').toString();
    }

    private static final String VIBRATOR = android.content.Context.VIBRATOR_SERVICE;

    private static void throwIfFailing(String method) {
        final Failure failure = failures.get(method);
        if (failure == null) return;
        if (failure.remaining > 0 && --failure.remaining == 0) failures.remove(method);
        final Throwable thrown;
        try {
            final Constructor<?> make = Class.forName(failure.exceptionClass).getConstructor(String.class);
            thrown = (Throwable) make.newInstance(failure.message);
        } catch (ReflectiveOperationException | ClassCastException e) {
            throw new IllegalStateException("cannot make a " + failure.exceptionClass + " to throw", e);
        }
        StandInPhone.<RuntimeException>sneakyThrow(thrown);
    }

    // Throws a checked exception without declaring it, as a real phone's code may.
    @SuppressWarnings("unchecked")
    private static <E extends Throwable> void sneakyThrow(Throwable thrown) throws E {
        throw (E) thrown;
    }
}
