package com.survivalgame.engine;

import android.app.Activity;

/** The engine's Android player class: holds the running activity, which is one of its own. */
public class PlayerActivity extends Activity {
    /** Null before the player has started. */
    public static Activity currentActivity = new PlayerActivity();
}
