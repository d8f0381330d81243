package android.content;

/** Stand-in of Android's Context: the one call the game makes on it. */
public abstract class Context {
    public static final String VIBRATOR_SERVICE = "vibrator";

    /** The system service of that name, or null when the phone has none. */
    public abstract Object getSystemService(String name);
}
