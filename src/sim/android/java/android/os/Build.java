package android.os;

/** Stand-in of Android's Build: the API level of the phone. */
public final class Build {
    private Build() {}

    public static final class VERSION {
        private VERSION() {}

        /** Not final here, so the stand-in phone can be any API level (34 until told otherwise). */
        public static int SDK_INT = 34;
    }
}
