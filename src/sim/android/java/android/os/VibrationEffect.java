package android.os;

import com.survivalgame.sim.StandInPhone;
import java.util.Arrays;

/** Stand-in of Android's VibrationEffect (API 26 and later), checking its arguments as Android does. */
public final class VibrationEffect {
    public static final int DEFAULT_AMPLITUDE = -1;

    private final String text;

    private VibrationEffect(String text) {
        this.text = text;
    }

    public static VibrationEffect createOneShot(long milliseconds, int amplitude) {
        return StandInPhone.call(VibrationEffect.class, "createOneShot",
                                 StandInPhone.arg(milliseconds) + ", " + StandInPhone.arg(amplitude), () -> {
            requireApi26();
            if (milliseconds <= 0) {
                throw new IllegalArgumentException("timing must be positive (" + milliseconds + ")");
            }
            if (!validAmplitude(amplitude, 1)) {
                throw new IllegalArgumentException("amplitude must be DEFAULT_AMPLITUDE or 1 to 255 (" + amplitude + ")");
            }
            return new VibrationEffect("oneShot(" + milliseconds + " ms, amplitude " + amplitude + ")");
        });
    }

    public static VibrationEffect createWaveform(long[] timings, int[] amplitudes, int repeat) {
        return StandInPhone.call(VibrationEffect.class, "createWaveform",
                                 StandInPhone.arg(timings) + ", " + StandInPhone.arg(amplitudes) + ", "
                                     + StandInPhone.arg(repeat), () -> {
            requireApi26();
            if (timings.length != amplitudes.length) {
                throw new IllegalArgumentException("timing and amplitude arrays must be of equal length ("
                                                   + timings.length + " and " + amplitudes.length + ")");
            }
            if (Arrays.stream(timings).anyMatch(t -> t < 0)) {
                throw new IllegalArgumentException("timings must all be non-negative");
            }
            if (Arrays.stream(timings).noneMatch(t -> t > 0)) {
                throw new IllegalArgumentException("at least one timing must be positive");
            }
            if (!Arrays.stream(amplitudes).allMatch(a -> validAmplitude(a, 0))) {
                throw new IllegalArgumentException("amplitudes must be DEFAULT_AMPLITUDE or 0 to 255");
            }
            if (repeat < -1 || repeat >= timings.length) {
                throw new IllegalArgumentException("repeat index out of range (" + repeat + ")");
            }
            return new VibrationEffect("waveform(" + StandInPhone.numbers(timings) + ", "
                                       + StandInPhone.numbers(amplitudes) + ", repeat " + repeat + ")");
        });
    }

    /** "oneShot(50 ms, amplitude 1)", "waveform({100, 200}, {255, 0}, repeat -1)". */
    @Override
    public String toString() {
        return text;
    }

    // Phones before API 26 have no such class.
    static void requireApi26() {
        if (Build.VERSION.SDK_INT < 26) throw new NoClassDefFoundError("android/os/VibrationEffect");
    }

    private static boolean validAmplitude(int amplitude, int lowest) {
        return amplitude == DEFAULT_AMPLITUDE || (amplitude >= lowest && amplitude <= 255);
    }
}
