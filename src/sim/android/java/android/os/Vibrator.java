package android.os;

import com.survivalgame.sim.StandInPhone;

/** Stand-in of Android's vibrator service: every request it accepts goes to the stand-in phone's records. */
public class Vibrator {
    public boolean hasVibrator() {
        return StandInPhone.call(this, "hasVibrator", "", () -> true);
    }

    public void vibrate(long milliseconds) {
        final String args = StandInPhone.arg(milliseconds);
        StandInPhone.run(this, "vibrate", args, () -> StandInPhone.vibrated(args));
    }

    public void vibrate(long[] pattern, int repeat) {
        final String args = StandInPhone.arg(pattern) + ", " + StandInPhone.arg(repeat);
        StandInPhone.run(this, "vibrate", args, () -> {
            if (repeat < -1 || repeat >= pattern.length) {
                throw new ArrayIndexOutOfBoundsException("repeat " + repeat);
            }
            StandInPhone.vibrated(args);
        });
    }

    public void vibrate(VibrationEffect effect) {
        StandInPhone.run(this, "vibrate", StandInPhone.arg(effect), () -> {
            // The overload arrived with API 26.
            if (Build.VERSION.SDK_INT < 26) throw new NoSuchMethodError("vibrate(VibrationEffect) before API 26");
            if (effect == null) throw new NullPointerException("vibrate with a null effect");
            StandInPhone.vibrated(effect.toString());
        });
    }

    public void cancel() {
        StandInPhone.run(this, "cancel", "", () -> {});
    }
}
